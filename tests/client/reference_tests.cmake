tarvesk_add_test(tst_reference SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reference.cpp LIBS tarvesk_client_fixture)
