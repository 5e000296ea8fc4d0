# Runs at install time (install(SCRIPT)), so the paths written into the service's config
# and unit follow the prefix actually installed to: `cmake --install --prefix X`, or
# cpack's /usr, whose config folder is /etc. Needs VT_DIST and VT_GEN.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(etc /etc)
else()
  set(etc "${CMAKE_INSTALL_PREFIX}/etc")
endif()
foreach(file vortank-service.conf vortank-service.service)
  file(READ ${VT_DIST}/${file} text)
  string(REPLACE "/usr/share/" "${CMAKE_INSTALL_PREFIX}/share/" text "${text}")
  string(REPLACE "/usr/bin/" "${CMAKE_INSTALL_PREFIX}/bin/" text "${text}")
  string(REPLACE "/etc/vortank/" "${etc}/vortank/" text "${text}")
  file(WRITE ${VT_GEN}/installed/${file} "${text}")
endforeach()
file(INSTALL DESTINATION ${etc}/vortank TYPE FILE RENAME service.conf FILES ${VT_GEN}/installed/vortank-service.conf)
file(INSTALL DESTINATION ${etc}/logrotate.d TYPE FILE RENAME vortank-service FILES ${VT_DIST}/vortank-service.logrotate)
file(INSTALL DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system TYPE FILE
     FILES ${VT_GEN}/installed/vortank-service.service)
