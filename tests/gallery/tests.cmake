# The gallery check renders every shot of tools/gallery (the images stay in the build folder for
# review) and walks each rendered window.
tarvik_test_program(gallery_check_test program)
target_link_libraries(${program} PRIVATE gallery_shots)
# The four looks as four entries side by side: run as one, the check was the longest entry of
# a test run by far, and a run on two cores ended waiting on it alone. The kit audit's own cases
# go with the first.
tarvik_test_alone(gallery_check_test command)
foreach(look fr_light fr_dark ar_light ar_dark)
    set(filter Looks/GalleryCheck.EveryScreenIsReadableAndTouchable/${look})
    if(look STREQUAL "fr_light")
        string(PREPEND filter "KitAudit.*:")
    endif()
    add_test(NAME gallery_check_${look} COMMAND ${command} --gtest_filter=${filter})
    set_tests_properties(gallery_check_${look} PROPERTIES
        TIMEOUT 600
        ENVIRONMENT "${test_environment}")
endforeach()
