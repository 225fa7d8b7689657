# The data grid: a table view over a data source, with its model, filter
# header, footer and find dialog.
add_library(tarvesk_datagrid STATIC
  ${CMAKE_CURRENT_LIST_DIR}/datagridcolumn.h
  ${CMAKE_CURRENT_LIST_DIR}/datagridmodel.h ${CMAKE_CURRENT_LIST_DIR}/datagridmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datagridfilterheader.h ${CMAKE_CURRENT_LIST_DIR}/datagridfilterheader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datagridindicator.h ${CMAKE_CURRENT_LIST_DIR}/datagridindicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datagridfooter.h ${CMAKE_CURRENT_LIST_DIR}/datagridfooter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datagriddelegate.h ${CMAKE_CURRENT_LIST_DIR}/datagriddelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datagridfinddialog.h ${CMAKE_CURRENT_LIST_DIR}/datagridfinddialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datagrid.h ${CMAKE_CURRENT_LIST_DIR}/datagrid.cpp
)
target_include_directories(tarvesk_datagrid PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarvesk_datagrid PUBLIC tarvesk_widgets)
