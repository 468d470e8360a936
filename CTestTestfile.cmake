# Read by ctest only where no build exists: `ctest --preset NAME` falls back
# to the source folder when build/NAME has not been configured. One test
# says which preset to build first (TAVELO_PRESET comes from the test preset).
add_test(preset_not_built sh -c "echo \"build/\${TAVELO_PRESET:-NAME} is not built: cmake --preset \${TAVELO_PRESET:-NAME} && cmake --build --preset \${TAVELO_PRESET:-NAME}\"; exit 1")
