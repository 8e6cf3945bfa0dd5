// The stand-in's WAV normaliser over any bytes: nothing, or a file that the
// program's IR reader takes as it is (24-bit mono at 44.1 kHz, once its format
// chunk is moved behind the WAVE id) and reads into an IR block. The size of the
// input picks whether a JUNK chunk goes first.

#include "fuzz_check.h"

#include "readers/wav_reader.h"
#include "sim_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const sim::Bytes input(data, data + size);
    const bool junkFirst = size % 2 == 1;
    const std::optional<sim::Bytes> normal = sim::normaliseWavBytes(input, junkFirst);
    if (!normal)
        return 0;
    const QByteArray bytes =
        WavReader::moveFormatChunkTo12(fuzzBytes(normal->data(), normal->size()));
    const std::optional<WavHdr> header = WavReader::getWavHdr(bytes);
    FUZZ_CHECK(header.has_value());
    FUZZ_CHECK(!WavReader::needsNormalising(*header));
    const WavReader::IrRead read = WavReader::readIrBlock(bytes);
    if (!read.isValid())
        std::fprintf(stderr, "%s\n", qPrintable(read.problem));
    FUZZ_CHECK(read.isValid());
    return 0;
}
