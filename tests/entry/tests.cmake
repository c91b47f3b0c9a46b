# The program test runs the real tarvik_mobile with the real application library.
tarvik_test_built_file(tarvik_mobile app)
tarvik_test_program(app_program_test program)
add_dependencies(${program} tarvik_mobile app)
