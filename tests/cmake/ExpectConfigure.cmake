# cmake -P: configures the layer-check project with LAYER_CASE and expects the given outcome: EXPECT
# "pass" (configure succeeds) or a regular expression that the failing configure's output must match.
execute_process(
  COMMAND "${CMAKE_COMMAND}" --fresh -G "${GENERATOR}" -S "${SOURCE}" -B "${BINARY}" -DLAYER_CASE=${LAYER_CASE}
          -DQUARNEL_LAYERS_FILE=${LAYERS_FILE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(EXPECT STREQUAL "pass")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure of '${LAYER_CASE}' failed:\n${out}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "configure of '${LAYER_CASE}' passed; expected it to stop with '${EXPECT}':\n${out}")
elseif(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "configure of '${LAYER_CASE}' stopped, but without '${EXPECT}':\n${out}")
endif()
