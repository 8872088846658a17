# What a screen reader meets: the real window over the accessibility bus
# (AT-SPI), each test in an X server, a D-Bus session and a runtime folder of
# its own, so they run side by side.
find_program(VN_DBUS_RUN_SESSION dbus-run-session)
find_program(VN_XVFB Xvfb)
find_program(VN_SETPRIV setpriv)
if(VN_DBUS_RUN_SESSION AND VN_XVFB AND VN_SETPRIV)
  foreach(page window sequence keyboard announce plan limits lists choices return)
    add_test(NAME e2e.accessibility_${page}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/own_session.sh
              /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/accessibility_${page}_test.py
              $<TARGET_FILE:vornacle> $<TARGET_FILE:vornacle-world>)
    # The window, its bus and its X server keep about two cores busy.
    set_tests_properties(e2e.accessibility_${page} PROPERTIES LABELS e2e SKIP_RETURN_CODE 77 PROCESSORS 2)
  endforeach()
endif()
