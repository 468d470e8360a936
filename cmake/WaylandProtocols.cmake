# tavelo_wayland_protocols(TARGET DIR PROTOCOL...): a static library TARGET of
# the client code that wayland-scanner (TAVELO_WAYLAND_SCANNER) makes, at
# build time, from DIR/PROTOCOL.xml for each PROTOCOL; its headers
# (PROTOCOL-client-protocol.h) on TARGET's include path.
function(tavelo_wayland_protocols target dir)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  file(MAKE_DIRECTORY ${generated})
  set(code)
  foreach(protocol IN LISTS ARGN)
    set(xml ${dir}/${protocol}.xml)
    add_custom_command(OUTPUT ${generated}/${protocol}-client-protocol.h
      COMMAND ${TAVELO_WAYLAND_SCANNER} client-header ${xml} ${generated}/${protocol}-client-protocol.h
      DEPENDS ${xml} VERBATIM)
    add_custom_command(OUTPUT ${generated}/${protocol}-protocol.c
      COMMAND ${TAVELO_WAYLAND_SCANNER} private-code ${xml} ${generated}/${protocol}-protocol.c
      DEPENDS ${xml} VERBATIM)
    list(APPEND code ${generated}/${protocol}-protocol.c ${generated}/${protocol}-client-protocol.h)
  endforeach()
  add_library(${target} STATIC ${code})
  target_include_directories(${target} PUBLIC ${generated})
endfunction()
