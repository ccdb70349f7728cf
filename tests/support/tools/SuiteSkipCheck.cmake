# Runs the skip probe's CTest tests (-DCTEST, -DDIR) and checks CTest's
# verdict on each: only the program whose tests all skipped is a skip.
execute_process(COMMAND ${CTEST} --test-dir ${DIR} OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(expected all_skipped Skipped skip_and_fail Failed skip_and_pass Passed fail_alone Failed)
while(expected)
  list(POP_FRONT expected name verdict)
  if(NOT output MATCHES "Test +#[0-9]+: ${name} \\.+[ *]+${verdict} ")
    message(FATAL_ERROR "CTest did not report ${name} as ${verdict}:\n${output}")
  endif()
endwhile()
message(STATUS "CTest reported each probe as expected")
