if(TARVIK_SANITIZE)
    # The null, alignment and pointer-overflow checks are the costliest of the undefined-behaviour
    # checks: each site's static record is written by a relocation when a test process starts
    # (the pointer-overflow records alone were 80% of the layers' 66 MB of data: a second of CPU
    # per test process), and they add a tenth or more to each object's compile time. A null
    # dereference still stops the run through the address sanitizer's signal report, and an
    # access past a buffer through its bounds check; the folders that read raw bytes keep all
    # three checks (tarvik_strict_ubsan).
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=alignment,null,pointer-overflow
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
# tarvik_strict_ubsan(<source>...): the null, alignment and pointer-overflow checks back on for
# these sources.
function(tarvik_strict_ubsan)
    if(TARVIK_SANITIZE)
        set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
            PROPERTIES COMPILE_OPTIONS "-fsanitize=alignment,null,pointer-overflow")
    endif()
endfunction()

# Debug information stays beside each object instead of being copied into every test program:
# a hundred test programs otherwise carry the same gigabytes and take minutes to link.
# Off where only line tables are kept (the ci preset): they are small, and the sanitizers'
# reports find their lines only in the objects themselves.
option(TARVIK_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" ON)
if(TARVIK_SPLIT_DWARF AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_GENERATOR MATCHES "Ninja")
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
endif()
