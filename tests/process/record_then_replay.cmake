# A match recorded by the game as a process and played back by it from the file alone: the
# replay reaches the recorded hash. Run with another build's VORTANK_REPLAYER, it checks
# that one build plays what the other recorded.
if(NOT VORTANK_REPLAYER)
  set(VORTANK_REPLAYER ${VORTANK})
endif()
file(MAKE_DIRECTORY ${WORK})
set(file ${WORK}/record-then-replay.jsonl)
file(REMOVE ${file})
execute_process(COMMAND ${VORTANK} --headless --simulate 1 --tap-every 0.25 --seed 7 --record ${file}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT EXISTS ${file})
  message(FATAL_ERROR "recording failed (exit ${code}):\n${out}${err}")
endif()
execute_process(COMMAND ${VORTANK_REPLAYER} --replay ${file} --headless
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the replay exited ${code}, expected 0")
endif()
file(REMOVE ${file})
