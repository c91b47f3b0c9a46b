# The layer checker's own test: Python only, nothing to build.
add_test(NAME check_layers_test
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.py)
set_tests_properties(check_layers_test PROPERTIES TIMEOUT 60)
