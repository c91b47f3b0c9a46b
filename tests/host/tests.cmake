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

# The host's tests share one program (see tests/CMakeLists.txt): what one of them needs is linked
# or defined for all, and each macro below is read by its own test only.
tarvik_test_program(host_program_test host_program)
foreach(t host_text_test host_plugin_rules_test)
    tarvik_test_program(${t} program)
    target_link_libraries(${program} PRIVATE tarvik_host)
endforeach()
target_link_libraries(${host_program} PRIVATE tarvik_host)
tarvik_test_built_file(tarvik_mobile tarvik_stub_app tarvik_stub_app_no_entry)
if(TARVIK_ALL_PLUGINS)
    target_compile_definitions(${host_program} PRIVATE TARVIK_EXPECT_ALL_PLUGINS)
endif()
add_dependencies(${host_program} tarvik_mobile tarvik_stub_app tarvik_stub_app_no_entry)
if(TARGET tarvik_plugin_secure_store)
    tarvik_test_program(host_plugin_rules_test program)
    target_compile_definitions(${program} PRIVATE TARVIK_TEST_SECURE_STORE)
endif()

if(TARGET tarvik_plugin_web_view_window)
    tarvik_test_program(web_view_window_plugin_test program)
    target_link_libraries(${program} PRIVATE tarvik_plugin_web_view_window)
    target_compile_definitions(${program} PRIVATE TARVIK_TEST_WEB_VIEW_WINDOW)
    # The web engine's own library frees one of its objects with a smaller size than it made:
    # that test runs alone without the check, and the host's other tests keep it.
    if(TARVIK_SANITIZE)
        tarvik_test_alone(web_view_window_plugin_test command)
        add_test(NAME web_view_window_plugin_test COMMAND ${command})
        set_tests_properties(web_view_window_plugin_test PROPERTIES
            TIMEOUT 600
            ENVIRONMENT "${test_environment};ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0")
    endif()
endif()

if(TARGET tarvik_plugin_in_app_web_view)
    tarvik_test_program(in_app_web_view_plugin_test program)
    target_link_libraries(${program} PRIVATE tarvik_plugin_in_app_web_view)
    target_compile_definitions(${program} PRIVATE TARVIK_TEST_IN_APP_WEB_VIEW)
    # As the window's test: the web engine's size mismatch at teardown, alone without that check.
    if(TARVIK_SANITIZE)
        tarvik_test_alone(in_app_web_view_plugin_test command)
        add_test(NAME in_app_web_view_plugin_test COMMAND ${command})
        set_tests_properties(in_app_web_view_plugin_test PROPERTIES
            TIMEOUT 600
            ENVIRONMENT "${test_environment};ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0")
    endif()
endif()

if(TARGET tarvik_plugin_audio_recorder AND TARGET tarvik_plugin_audio_player
   AND TARGET tarvik_plugin_pdf)
    tarvik_test_program(media_plugins_test program)
    target_link_libraries(${program} PRIVATE tarvik_host)
    target_compile_definitions(${program} PRIVATE TARVIK_TEST_MEDIA_PLUGINS)
endif()

# The recorder and player on a sound server of the test's own (real_audio/real_audio_check.cpp);
# a program of its own, as the server's address must be set before Qt's audio first starts.
if(TARGET tarvik_plugin_audio_recorder AND TARGET tarvik_plugin_audio_player)
    add_executable(real_audio_test ${host_tests_dir}/real_audio/real_audio_check.cpp)
    target_link_libraries(real_audio_test PRIVATE tarvik_plugin_audio_recorder
        tarvik_plugin_audio_player Qt6::Widgets Qt6::Test GTest::gtest)
    tarvik_test_options(real_audio_test)
    add_test(NAME real_audio_test COMMAND real_audio_test)
    set_tests_properties(real_audio_test PROPERTIES TIMEOUT 180
        ENVIRONMENT "${test_environment}")
endif()
