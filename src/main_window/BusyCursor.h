#pragma once

namespace qon {

// The busy cursor over the program's windows while the object lives. It is sent to the window
// system at once: the wait that follows blocks the event loop that would otherwise send it.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace qon
