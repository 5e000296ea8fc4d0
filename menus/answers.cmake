# The game-side parsers of the web service's answers; pure, so the service's tests use
# them too. Included from menus/ and from server/.
add_library(vt_answers STATIC ${CMAKE_SOURCE_DIR}/menus/answers.cpp)
vt_warnings(vt_answers)
target_include_directories(vt_answers PUBLIC ${CMAKE_SOURCE_DIR} ${UTFCPP_INCLUDE_DIR})
