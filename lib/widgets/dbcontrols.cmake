# Data-aware controls: widgets that show and edit one field of a data source.
add_library(tarvesk_dbcontrols STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dbbinding.h ${CMAKE_CURRENT_LIST_DIR}/dbbinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbedit.h ${CMAKE_CURRENT_LIST_DIR}/dbedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbmemo.h ${CMAKE_CURRENT_LIST_DIR}/dbmemo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbcombobox.h ${CMAKE_CURRENT_LIST_DIR}/dbcombobox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dblookupcombobox.h ${CMAKE_CURRENT_LIST_DIR}/dblookupcombobox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbdatetimeedit.h ${CMAKE_CURRENT_LIST_DIR}/dbdatetimeedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbtext.h ${CMAKE_CURRENT_LIST_DIR}/dbtext.cpp
)
target_include_directories(tarvesk_dbcontrols PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarvesk_dbcontrols PUBLIC tarvesk_widgets)
