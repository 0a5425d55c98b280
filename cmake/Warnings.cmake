# One warnings target shared by every layer: warnings are errors in our own code.
add_library(quarnel_warnings INTERFACE)
target_compile_options(quarnel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Werror)
quarnel_layer(build TARGETS quarnel_warnings)
