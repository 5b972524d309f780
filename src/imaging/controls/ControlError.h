#pragma once

#include <stdexcept>

namespace qon {

// A failure raised by a call on one of the imaging controls. Callers skip the step or go to
// their recovery block, depending on the handler's failure style.
class ControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qon
