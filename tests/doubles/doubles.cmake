# Test doubles of the system libraries beneath the platform adapters, each
# with the simulated board behind it. The program's own binary runs over them
# unchanged: the libusb double is found first through LD_LIBRARY_PATH.

# The doubles are shared objects that carry the simulated board: every
# static library it links is built position independent.
set(todo qrx_sim)
set(seen "")
while(todo)
  list(POP_FRONT todo lib)
  if(lib IN_LIST seen OR NOT TARGET ${lib})
    continue()
  endif()
  list(APPEND seen ${lib})
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Calls inside the library stay direct, as in the program.
    target_compile_options(${lib} PRIVATE -fno-semantic-interposition)
  endif()
  get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep MATCHES "^qrx_")
      list(APPEND todo ${dep})
    endif()
  endforeach()
endwhile()

add_library(qrx_double_board STATIC ${PROJECT_SOURCE_DIR}/tests/doubles/double_board.cpp)
set_target_properties(qrx_double_board PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(qrx_double_board PUBLIC qrx_sim)

# libusb-1.0.so.0 in a directory of its own.
add_library(qrx_libusb_double SHARED ${PROJECT_SOURCE_DIR}/tests/doubles/libusb_double.cpp)
set_target_properties(qrx_libusb_double PROPERTIES
  OUTPUT_NAME usb-1.0 SOVERSION 0
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/doubles/libusb)
# libusb's header only: the real library must not come along.
target_include_directories(qrx_libusb_double PRIVATE ${LIBUSB_INCLUDE_DIRS})
target_link_libraries(qrx_libusb_double PRIVATE qrx_double_board)
target_link_options(qrx_libusb_double PRIVATE
  -Wl,--version-script=${PROJECT_SOURCE_DIR}/tests/doubles/libusb_double.map -Wl,--no-undefined)
set_property(TARGET qrx_libusb_double APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/tests/doubles/libusb_double.map)

# The ppdev interposer, for LD_PRELOAD.
add_library(qrx_ppdev_double SHARED ${PROJECT_SOURCE_DIR}/tests/doubles/ppdev_double.cpp)
set_target_properties(qrx_ppdev_double PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/doubles/ppdev)
target_link_libraries(qrx_ppdev_double PRIVATE qrx_double_board ${CMAKE_DL_LIBS})
target_link_options(qrx_ppdev_double PRIVATE
  -Wl,--version-script=${PROJECT_SOURCE_DIR}/tests/doubles/ppdev_double.map -Wl,--no-undefined)
set_property(TARGET qrx_ppdev_double APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/tests/doubles/ppdev_double.map)

# The program's binary over the doubles.
file(GLOB hardware_path_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/hardware_paths/*.cpp)
add_executable(test_hardware_paths ${hardware_path_tests})
qrx_compile_together(test_hardware_paths)
target_link_libraries(test_hardware_paths PRIVATE qrx_regcalc qrx_config GTest::gtest_main)
add_dependencies(test_hardware_paths qrx-eval qrx_libusb_double qrx_ppdev_double)
target_compile_definitions(test_hardware_paths PRIVATE
  QRX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
  QRX_BINARY="$<TARGET_FILE:qrx-eval>"
  QRX_LIBUSB_DOUBLE_DIR="$<TARGET_FILE_DIR:qrx_libusb_double>"
  QRX_PPDEV_DOUBLE="$<TARGET_FILE:qrx_ppdev_double>")
qrx_discover_tests(test_hardware_paths hardware_paths)

# The fault matrix in process over the program's libusb adapter: the
# executable's run path names the double's directory, so the double is the
# libusb-1.0.so.0 it loads.
add_executable(test_usb_fault_matrix
  ${PROJECT_SOURCE_DIR}/tests/hardware_paths/usb_fault_matrix/usb_fault_matrix_test.cpp)
target_include_directories(test_usb_fault_matrix PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(test_usb_fault_matrix PRIVATE qrx_app GTest::gtest_main)
target_compile_definitions(test_usb_fault_matrix PRIVATE
  QRX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
add_dependencies(test_usb_fault_matrix qrx_libusb_double)
set_target_properties(test_usb_fault_matrix PROPERTIES
  BUILD_RPATH "$<TARGET_FILE_DIR:qrx_libusb_double>")
qrx_discover_tests(test_usb_fault_matrix usb_fault_matrix)
