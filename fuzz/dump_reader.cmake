# The fuzz target for the dump file reader of tidewren-cli's restore. Included
# by fuzz/CMakeLists.txt; the sources of the tidewren_cli_dump library are
# compiled here with the fuzzer's instrumentation, nlohmann-json (header-only)
# with them. Run it with its dictionary:
#   build-fuzz/fuzz/fuzz_dump_reader -dict=fuzz/dump_reader.dict -max_len=70000 CORPUS_DIR
find_package(nlohmann_json 3 REQUIRED)
tidewren_sources_of(dump_reader_sources tidewren_cli_dump)
# The dump names model codes as the procedures do (the rest of that library calls the link).
add_executable(fuzz_dump_reader ${CMAKE_CURRENT_LIST_DIR}/dump_reader_fuzzer.cpp ${dump_reader_sources}
  ${PROJECT_SOURCE_DIR}/procedures/model_code.cpp)
target_include_directories(fuzz_dump_reader PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/link/include)
target_link_libraries(fuzz_dump_reader PRIVATE nlohmann_json::nlohmann_json)
set(dump_reader_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_compile_options(fuzz_dump_reader PRIVATE ${dump_reader_flags})
target_link_options(fuzz_dump_reader PRIVATE ${dump_reader_flags})
add_dependencies(tidewren_fuzzers fuzz_dump_reader)
