// The multipart writer against a plain write(2) of the same bytes to the same directory.
#include "PellixKit/base/TempFile.hpp"
#include "PellixKit/clipboard/Clipboard.hpp"
#include "PellixKit/net/MultipartWriter.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace {

using pellix::Payload;

// One payload of `bytes` copies of 'x'; state.range(0) is one of the sizes registered below.
std::vector<Payload> payloads(std::int64_t bytes) {
    return {Payload{"bench.bin", pellix::Bytes(static_cast<std::size_t>(bytes), 'x')}};
}

void multipartWriter(benchmark::State& state) {
    const auto items = payloads(state.range(0));
    // The boundary is fixed, so every iteration writes the same bytes.
    const pellix::MultipartWriter writer("pellix-shot-00000000-0000-0000-0000-000000000000");
    for (auto _ : state) {
        const pellix::TempFile body = writer.write(items);
        benchmark::DoNotOptimize(body.path());
    }
    // Reporting the bytes of every iteration lets the library print a throughput, which is what
    // compares the writer with plainWrite.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A payload mapped from a file, as the tool makes them: the body is filled from the file.
void multipartWriterFromFile(benchmark::State& state) {
    // The source file is written once, before timing; only writing the body from the mapped
    // payload is measured.
    const pellix::TempFile source(pellix::TempFile::directory() / "pellix-bench-source.bin");
    std::ofstream(source.path(), std::ios::binary)
        << pellix::Bytes(static_cast<std::size_t>(state.range(0)), 'x');
    const auto payload = pellix::Clipboard::payload(source.path());
    // A payload that cannot be made stops the run with an exception instead of measuring an empty
    // body.
    if (!payload) {
        throw std::runtime_error("cannot map " + source.path().string());
    }
    const std::vector<Payload> items{*payload};
    const pellix::MultipartWriter writer("pellix-shot-00000000-0000-0000-0000-000000000000");
    for (auto _ : state) {
        const pellix::TempFile body = writer.write(items);
        benchmark::DoNotOptimize(body.path());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void plainWrite(benchmark::State& state) {
    const auto items = payloads(state.range(0));
    const auto path = pellix::TempFile::directory() / "pellix-bench-plain-write";
    for (auto _ : state) {
        const pellix::TempFile owner(path);
        // O_EXCL fails when a file already sits at path, which ends the run with the exception
        // below; 0600 limits the file to its owner.
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw std::runtime_error("cannot create " + path.string());
        }
        const std::string_view data = items.front().data.bytes();
        std::size_t done = 0;
        // Loops because write may take fewer bytes than asked for; an error or a zero-byte write
        // ends the loop.
        while (done < data.size()) {
            const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// The sizes are 1 KiB (1 << 10), 10 MiB (10 << 20) and 256 MiB (256 << 20).
BENCHMARK(multipartWriter)
    ->Arg(1 << 10)
    ->Arg(10 << 20)
    ->Arg(256 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(multipartWriterFromFile)
    ->Arg(1 << 10)
    ->Arg(10 << 20)
    ->Arg(256 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(plainWrite)->Arg(1 << 10)->Arg(10 << 20)->Arg(256 << 20)->Unit(benchmark::kMillisecond);
