# The end-to-end test: the host's own code runs the built data/app.so against the demo company,
# once per language of the review. The program sits in a folder whose "data" is the build's,
# as the host looks for the library beside itself.
set(e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e)
file(MAKE_DIRECTORY ${e2e_dir})
file(CREATE_LINK ${TARVIK_DATA_DIR} ${e2e_dir}/data SYMBOLIC)

add_executable(login_flow_e2e ${CMAKE_CURRENT_LIST_DIR}/login_flow_e2e.cpp)
set_target_properties(login_flow_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${e2e_dir})
# The application's code comes only from app.so: no app layer is linked here.
target_link_libraries(login_flow_e2e PRIVATE
    tarvik_host tarvik_test_paths Qt6::Test GTest::gtest GTest::gtest_main)
tarvik_test_built_file(fake-server)
add_dependencies(login_flow_e2e fake-server app tarvik_mobile)
tarvik_warnings(login_flow_e2e)

foreach(lang fr ar)
    if(lang STREQUAL "ar")
        set(locale ar_SA.UTF-8)
    else()
        set(locale fr_FR.UTF-8)
    endif()
    add_test(NAME login_flow_e2e_${lang} COMMAND login_flow_e2e)
    set_tests_properties(login_flow_e2e_${lang} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "${test_environment};TARVIK_E2E_LANGUAGE=${lang};LC_ALL=${locale};LANG=${locale};LANGUAGE=${lang}")
endforeach()
