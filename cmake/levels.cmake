# The levels of the program (README, "Layout"), bottom up, one level per
# folder; folders of one level may use each other. The include check refuses
# an include that runs up a level, and src/ builds one library per level that
# links only the levels below it.
set(QUORBEL_INCLUDE_LEVELS
  "ground/=0"
  "db/=1" "records/=1" "shell_interface/=1"
  "state/=2" "repositories/=2"
  "steps/=3"
  "services/=4" "updater/=4"
  "web/=5"
  "commands/=6" "handlers/=6"
  "shell/=7"
  "app/=8"
  "gtk_shell/=9" "main.cpp=9")

# Sets `out` to the level of `path` (relative to src/) and `out_prefix` to
# the prefix that gave it: the longest in the table that names it, or both
# to "" when none does.
function(quorbel_level_of path out out_prefix)
  set(best_prefix "")
  set(best_level "")
  foreach(entry IN LISTS QUORBEL_INCLUDE_LEVELS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 prefix)
    list(GET pair 1 level)
    string(LENGTH "${prefix}" prefix_length)
    string(LENGTH "${best_prefix}" best_length)
    string(FIND "${path}" "${prefix}" at)
    if(at EQUAL 0 AND prefix_length GREATER best_length)
      set(best_prefix "${prefix}")
      set(best_level "${level}")
    endif()
  endforeach()
  set(${out} "${best_level}" PARENT_SCOPE)
  set(${out_prefix} "${best_prefix}" PARENT_SCOPE)
endfunction()
