# The release's tests: tests/target/release.
add_subdirectory(target/release)
