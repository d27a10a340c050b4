# Windows builds have no Qt Svg: every icon of assets/assets.qrc is drawn into a PNG here (with
# rsvg-convert on the build machine) and bundled under the same resource name, beside the branding.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icons_dir ${CMAKE_BINARY_DIR}/windows-icons)
file(GLOB icon_svgs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/icons/*.svg)
set(icon_pngs)
set(qrc_icons "")
foreach(svg ${icon_svgs})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${icons_dir}/icons/${name}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icons_dir}/icons
    COMMAND ${RSVG_CONVERT} -w 96 -h 96 -o ${png} ${svg}
    DEPENDS ${svg} VERBATIM)
  list(APPEND icon_pngs ${png})
  # Style sheets name icons by their .svg name; the image reader knows the PNG by its content.
  string(APPEND qrc_icons "    <file alias=\"${name}.png\">icons/${name}.png</file>\n")
  string(APPEND qrc_icons "    <file alias=\"${name}.svg\">icons/${name}.png</file>\n")
endforeach()
foreach(branding corvanta_logo.png corvanta_logo_overlay.png)
  configure_file(${CMAKE_SOURCE_DIR}/assets/branding/${branding} ${icons_dir}/branding/${branding} COPYONLY)
endforeach()
# Named assets.qrc so the resource registers under the same name as on Linux.
file(WRITE ${icons_dir}/assets.qrc.in
"<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/icons\">\n${qrc_icons}  </qresource>\n  <qresource prefix=\"/branding\">\n    <file alias=\"corvanta_logo.png\">branding/corvanta_logo.png</file>\n    <file alias=\"corvanta_logo_overlay.png\">branding/corvanta_logo_overlay.png</file>\n  </qresource>\n</RCC>\n")
configure_file(${icons_dir}/assets.qrc.in ${icons_dir}/assets.qrc COPYONLY)
add_custom_target(corvanta_windows_icons DEPENDS ${icon_pngs})
set_source_files_properties(${icons_dir}/assets.qrc PROPERTIES OBJECT_DEPENDS "${icon_pngs}")
set(CORVANTA_WINDOWS_ICONS_QRC ${icons_dir}/assets.qrc)
