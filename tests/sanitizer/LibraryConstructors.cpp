// Linked into every executable of the sanitized build. The leak checker skips the blocks that
// shared libraries allocate in their own constructors, while they load before main: GLib's
// first table of names is one, which GLib replaces when many plugins register names and keeps
// by design. GLib has no frame pointers, so the checker's stack of such a block ends in
// g_malloc and a suppression could not tell it from a block the project's code leaked.
// Nothing of the project's runs in that window: its code is in the executables, whose own
// constructors come after every library's.

#include <sanitizer/lsan_interface.h>

namespace {

// The executable's pre-initialisers run before any library's constructor, after the
// sanitizer's own (linked first).
void beforeLibraryConstructors(int, char**, char**)
{
    __lsan_disable();
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const disableAtLoad)(int, char**, char**) =
    &beforeLibraryConstructors;

// Before the executable's own constructors, which run after every library's.
[[gnu::constructor(101)]] void afterLibraryConstructors()
{
    __lsan_enable();
}

} // namespace
