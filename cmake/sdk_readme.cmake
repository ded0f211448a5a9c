# cmake -DHEAD=<file> -DREADME=<file> -DVERSION=<x.y.z> -DOUT=<file> -P sdk_readme.cmake
# Writes the SDK's README: HEAD (with @VERSION@ filled in), then every
# "## " section of the repository README except those about working on
# the repository itself, in the README's order.
cmake_minimum_required(VERSION 3.20)
set(repository_sections "Two commands" "Speed" "Layout")

file(READ ${HEAD} head)
string(REPLACE "@VERSION@" "${VERSION}" head "${head}")
file(READ ${README} readme)

# Cut the README at each "## " heading; the part before the first is its
# title and opening, which HEAD replaces.
string(REGEX MATCHALL "\n## [^\n]*" headings "\n${readme}")
set(body "")
set(rest "\n${readme}")
set(kept "")
foreach(heading IN LISTS headings)
    string(FIND "${rest}" "${heading}" start)
    string(SUBSTRING "${rest}" ${start} -1 rest)
    string(LENGTH "${heading}" heading_length)
    string(SUBSTRING "${rest}" ${heading_length} -1 after)
    string(FIND "${after}" "\n## " next)
    if(next EQUAL -1)
        set(section "${rest}")
    else()
        math(EXPR end "${heading_length} + ${next}")
        string(SUBSTRING "${rest}" 0 ${end} section)
    endif()
    string(REGEX REPLACE "^\n## " "" title "${heading}")
    if(NOT title IN_LIST repository_sections)
        string(APPEND body "${section}")
        list(APPEND kept "${title}")
    endif()
endforeach()
if(NOT kept)
    message(FATAL_ERROR "${README} has no sections for the SDK's README")
endif()
string(STRIP "${head}" head)
string(STRIP "${body}" body)
file(WRITE ${OUT} "${head}\n\n${body}\n")
