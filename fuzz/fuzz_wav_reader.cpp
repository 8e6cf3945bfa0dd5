// The WAV reader of the IR import: a refusal with a reason, or an IR block whose
// samples are bytes of the input, sign-extended, and nothing but zeros after them.

#include "fuzz_check.h"

#include "readers/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);

    const std::optional<WavHdr> header = WavReader::getWavHdr(bytes);
    FUZZ_CHECK(header.has_value() == (bytes.size() >= WavReader::headerSize));
    if (header) {
        FUZZ_CHECK(header->channels >= 0 && header->channels <= 0xFFFF);
        FUZZ_CHECK(header->bitsPerSample >= 0 && header->bitsPerSample <= 0xFFFF);
        FUZZ_CHECK(header->sampleRate >= 0 && header->fmtSize >= 0);
        (void)WavReader::needsNormalising(*header);
    }

    const WavReader::IrRead read = WavReader::readIrBlock(bytes);
    if (!read.isValid()) {
        FUZZ_CHECK(!read.problem.isEmpty());
    } else {
        FUZZ_CHECK(read.problem.isEmpty());
        FUZZ_CHECK(read.block.size() == WavReader::irBlockSize);
        QByteArray samples;
        for (qsizetype at = 0; at < read.block.size(); at += 4) {
            for (int i = 0; i < 4; ++i)
                FUZZ_CHECK(read.block.at(at + i) >= 0 && read.block.at(at + i) <= 255);
            const int sign = (read.block.at(at + 2) & 0x80) ? 0xFF : 0;
            FUZZ_CHECK(read.block.at(at + 3) == sign);
            for (int i = 0; i < 3; ++i)
                samples.append(char(read.block.at(at + i)));
        }
        // The samples (less the zeros the block is filled up with) lie in the input.
        while (samples.endsWith(QByteArray(3, '\0')))
            samples.chop(3);
        FUZZ_CHECK(bytes.indexOf(samples, WavReader::headerSize - 1) >= 0);
    }

    const QByteArray moved = WavReader::moveFormatChunkTo12(bytes);
    FUZZ_CHECK(moved.size() <= bytes.size());
    FUZZ_CHECK(bytes.startsWith(moved.first(std::min<qsizetype>(moved.size(), 12))));
    FUZZ_CHECK(bytes.endsWith(moved.sliced(std::min<qsizetype>(moved.size(), 12))));
    if (bytes.indexOf("fmt ", 12) >= 0)
        FUZZ_CHECK(moved.sliced(12).startsWith("fmt "));
    else
        FUZZ_CHECK(moved == bytes);
    return 0;
}
