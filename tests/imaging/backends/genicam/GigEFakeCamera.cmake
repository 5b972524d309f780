# The GigE fake camera program that GigEFakeProcess.h starts, for the GenICam tests and the GigE
# free-run benchmark; included by both, defined once.
if(NOT TARGET qon_gige_fake_camera)
  add_executable(qon_gige_fake_camera "${CMAKE_CURRENT_LIST_DIR}/GigEFakeCamera.cpp")
  target_link_libraries(qon_gige_fake_camera PRIVATE PkgConfig::ARAVIS)
endif()
