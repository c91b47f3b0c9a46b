# The host's tests: stand-in application libraries for the real program, and the host's own
# code for the unit tests.
set(host_tests_dir ${CMAKE_CURRENT_LIST_DIR})

foreach(variant stub_app stub_app_no_entry)
    add_library(tarvik_${variant} SHARED ${host_tests_dir}/stub_app/stub_app.cpp)
    target_include_directories(tarvik_${variant} PRIVATE ${CMAKE_SOURCE_DIR}/app)
    target_compile_definitions(tarvik_${variant} PRIVATE QT_NO_KEYWORDS)
    target_link_libraries(tarvik_${variant} PRIVATE Qt6::Widgets QCoro6::Core)
    set_target_properties(tarvik_${variant} PROPERTIES
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    tarvik_warnings(tarvik_${variant})
endforeach()
target_compile_definitions(tarvik_stub_app_no_entry PRIVATE TARVIK_STUB_WITHOUT_ENTRY)

target_link_libraries(host_text_test PRIVATE tarvik_host)
target_link_libraries(host_plugin_rules_test PRIVATE tarvik_host)
target_link_libraries(host_program_test PRIVATE tarvik_host)
tarvik_test_built_file(tarvik_mobile tarvik_stub_app tarvik_stub_app_no_entry)
if(TARVIK_ALL_PLUGINS)
    target_compile_definitions(host_program_test PRIVATE TARVIK_EXPECT_ALL_PLUGINS)
endif()
add_dependencies(host_program_test tarvik_mobile tarvik_stub_app tarvik_stub_app_no_entry)
if(TARGET tarvik_plugin_secure_store)
    target_compile_definitions(host_plugin_rules_test PRIVATE TARVIK_TEST_SECURE_STORE)
endif()

if(TARGET tarvik_plugin_web_view_window)
    target_link_libraries(web_view_window_plugin_test PRIVATE tarvik_plugin_web_view_window)
    target_compile_definitions(web_view_window_plugin_test PRIVATE TARVIK_TEST_WEB_VIEW_WINDOW)
    # The web engine's own library frees one of its objects with a smaller size than it made.
    if(TARVIK_SANITIZE)
        set_tests_properties(web_view_window_plugin_test PROPERTIES ENVIRONMENT
            "${test_environment};ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0")
    endif()
endif()
