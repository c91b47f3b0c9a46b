# lld links several times faster than the default linker, and a build links the layers' shared
# library, app.so and some hundred test programs; it is used when installed (scripts/install-deps
# installs it).
option(TARVIK_LLD "Link with lld when it is installed" ON)
if(TARVIK_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld TARVIK_HAVE_LLD)
    if(TARVIK_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
