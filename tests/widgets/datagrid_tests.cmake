tarvesk_add_test(tst_datagrid SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_datagrid.cpp LIBS tarvesk_datagrid)
