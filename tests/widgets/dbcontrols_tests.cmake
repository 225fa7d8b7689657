tarvesk_add_test(tst_dbcontrols SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dbcontrols.cpp LIBS tarvesk_dbcontrols)
