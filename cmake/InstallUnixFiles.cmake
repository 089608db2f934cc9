# The manual, the shell completions, the documents of the command line and the licence, where
# Debian's man, bash-completion and zsh look under the prefix.
install(FILES ${PROJECT_SOURCE_DIR}/share/man/man1/rgbcurves.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/share/bash-completion/completions/rgbcurves
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# Debian's zsh looks for packaged completions in vendor-completions and for local ones in
# site-functions: chosen by the prefix installed into (cmake --install --prefix, or the
# package's /usr), not the one configured.
install(CODE "
  set(rgbcurves_zsh_dir site-functions)
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(rgbcurves_zsh_dir vendor-completions)
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/share/zsh/site-functions/_rgbcurves\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${rgbcurves_zsh_dir}\")")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rgbcurves)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rgbcurves/docs)
# The licence beside them: as "copyright" under /usr, where Debian looks for a package's
# (the package installs there), as LICENSE under any other prefix.
install(CODE "
  set(rgbcurves_licence_name LICENSE)
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(rgbcurves_licence_name copyright)
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/LICENSE\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/rgbcurves\"
       RENAME \"\${rgbcurves_licence_name}\")")
