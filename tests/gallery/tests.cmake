# The gallery check renders every shot of tools/gallery (the images stay in the build folder for
# review) and walks each rendered window.
tarvik_test_program(gallery_check_test program)
target_link_libraries(${program} PRIVATE gallery_shots)
