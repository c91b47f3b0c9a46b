# The offline fault run (fault_run.h): the client program and the server side, shared by the
# bounded test and the long benchmark. Needs the fake company server's sources.
include_guard(GLOBAL)
set(tarvik_offline_faults_dir ${CMAKE_CURRENT_LIST_DIR})

if(NOT TARGET tarvik_fake_server)
    file(GLOB fake_server_sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/tests/support/fake_server/*.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/fake_server/*.h)
    add_library(tarvik_fake_server STATIC ${fake_server_sources})
    target_include_directories(tarvik_fake_server PUBLIC ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(tarvik_fake_server PRIVATE QT_NO_KEYWORDS)
    target_link_libraries(tarvik_fake_server PUBLIC Qt6::Network)
    set_target_properties(tarvik_fake_server PROPERTIES AUTOMOC ON)
    tarvik_warnings(tarvik_fake_server)
endif()

add_library(tarvik_offline_faults STATIC
    ${tarvik_offline_faults_dir}/fault_model.cpp
    ${tarvik_offline_faults_dir}/fault_model.h
    ${tarvik_offline_faults_dir}/fault_run.cpp
    ${tarvik_offline_faults_dir}/fault_run.h)
target_include_directories(tarvik_offline_faults PUBLIC ${tarvik_offline_faults_dir})
target_link_libraries(tarvik_offline_faults PUBLIC app_logic tarvik_fake_server)
tarvik_warnings(tarvik_offline_faults)

add_executable(offline_fault_client ${tarvik_offline_faults_dir}/fault_client.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/recording_navigator.cpp)
target_link_libraries(offline_fault_client PRIVATE tarvik_offline_faults Qt6::Widgets)
tarvik_warnings(offline_fault_client)
