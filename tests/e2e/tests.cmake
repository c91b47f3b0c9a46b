# The end-to-end tests: the host's own code runs the built data/app.so against the demo company,
# once per language of the review. The programs sit in a folder whose "data" is the build's,
# as the host looks for the library beside itself.
set(e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e)
file(MAKE_DIRECTORY ${e2e_dir})
file(CREATE_LINK ${TARVIK_DATA_DIR} ${e2e_dir}/data SYMBOLIC)

# The driver every program shares. The application's code comes only from app.so: no app layer
# is linked here.
add_library(tarvik_e2e_driver STATIC
    ${CMAKE_CURRENT_LIST_DIR}/e2e_driver.cpp ${CMAKE_CURRENT_LIST_DIR}/e2e_driver.h)
target_include_directories(tarvik_e2e_driver PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarvik_e2e_driver PUBLIC
    tarvik_host tarvik_test_paths Qt6::Test GTest::gtest)
tarvik_warnings(tarvik_e2e_driver)
tarvik_test_built_file(fake-server)

# tarvik_e2e_program(<name>): tests/e2e/<name>.cpp, run as <name>_fr and <name>_ar.
function(tarvik_e2e_program name)
    add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${e2e_dir})
    target_link_libraries(${name} PRIVATE tarvik_e2e_driver GTest::gtest_main)
    add_dependencies(${name} fake-server app tarvik_mobile)
    tarvik_warnings(${name})
    foreach(lang fr ar)
        if(lang STREQUAL "ar")
            set(locale ar_SA.UTF-8)
        else()
            set(locale fr_FR.UTF-8)
        endif()
        add_test(NAME ${name}_${lang} COMMAND ${name})
        # The program and the demo server wait on each other most of the time: one slot, started
        # early as they are long (tests/CMakeLists.txt says what a slot is).
        set_tests_properties(${name}_${lang} PROPERTIES
            TIMEOUT 300
            COST 20
            ENVIRONMENT "${test_environment};TARVIK_E2E_LANGUAGE=${lang};LC_ALL=${locale};LANG=${locale};LANGUAGE=${lang}")
    endforeach()
endfunction()

tarvik_e2e_program(login_flow_e2e)
tarvik_e2e_program(filter_sync_e2e)
tarvik_e2e_program(equipment_flow_e2e)
tarvik_e2e_program(process_flow_e2e)
tarvik_e2e_program(process_list_e2e)
tarvik_e2e_program(form_fill_e2e)
tarvik_e2e_program(table_rows_e2e)
tarvik_e2e_program(workflow_links_e2e)
tarvik_e2e_program(file_element_e2e)
tarvik_e2e_program(step_signature_e2e)
tarvik_e2e_program(gamme_flow_e2e)
tarvik_e2e_program(gamme_element_e2e)
tarvik_e2e_program(sign_in_again_e2e)
tarvik_e2e_program(offline_work_e2e)
tarvik_e2e_program(board_columns_e2e)
tarvik_e2e_program(deep_link_e2e)
tarvik_e2e_program(signature_refused_e2e)
tarvik_e2e_program(activity_setup_e2e)
