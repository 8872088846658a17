# What a screen reader meets: the real window over the accessibility bus
# (AT-SPI), in a D-Bus session and an X server of its own.
find_program(VN_DBUS_RUN_SESSION dbus-run-session)
find_program(VN_XVFB_RUN xvfb-run)
if(VN_DBUS_RUN_SESSION AND VN_XVFB_RUN)
  foreach(page window sequence keyboard announce plan choices)
    add_test(NAME e2e.accessibility_${page}
      COMMAND ${VN_DBUS_RUN_SESSION} -- ${VN_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
              /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/accessibility_${page}_test.py
              $<TARGET_FILE:vornacle> $<TARGET_FILE:vornacle-world>)
    # The accessibility bus launcher keeps its socket in the user's runtime
    # folder, which two sessions at once would share.
    set_tests_properties(e2e.accessibility_${page} PROPERTIES LABELS e2e SKIP_RETURN_CODE 77
                         RESOURCE_LOCK accessibility_bus)
  endforeach()
  # It walks plans of 4 and 30 steps by real keys twice over: minutes on a
  # quiet machine, more on a busy one.
  set_tests_properties(e2e.accessibility_plan PROPERTIES TIMEOUT 1500)
endif()
