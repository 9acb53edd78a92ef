# zel_copy_sim_beside(TARGET): the simulated ZELDRVR.DLL copied beside the
# program TARGET, where the search by name finds it. The program relinks,
# and so copies it again, whenever the sim changes.
function(zel_copy_sim_beside target)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:zel_sim_driver>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE:zel_sim_driver> $<TARGET_FILE_DIR:${target}>)
  add_dependencies(${target} zel_sim_driver)
endfunction()
