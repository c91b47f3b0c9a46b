# The gallery check renders every shot of tools/gallery (the images stay in the build folder for
# review) and walks each rendered window.
target_link_libraries(gallery_check_test PRIVATE gallery_shots)
