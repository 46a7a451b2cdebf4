quillory_bench(codec_bench SOURCES codec_bench.cpp DEPS engine_embedding quillory_base)
