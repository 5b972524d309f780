#pragma once

#include <exception>

namespace qon {

// Runs one step of a continue-on-error handler: a step that fails is skipped and the handler
// goes on with the next one, without a message.
template <class Step>
void step(Step&& run) noexcept
{
    try {
        run();
    } catch (const std::exception&) {
    }
}

} // namespace qon
