/*
 * Passes calls on to one reader and one writer, function-local statics built on first use. Callers
 * therefore share one read position, one output buffer and the state of the last line read.
 */
#include "text/LineIO.h"

LineReader& DefaultLineReader()
{
    static LineReader reader;
    return reader;
}

LineWriter& DefaultLineWriter()
{
    static LineWriter writer;
    return writer;
}

void InitLineReader(int fd, TextFormat format)
{
    DefaultLineReader().Init(fd, format);
}

char* ReadTextLine(char* dest, int maxLength, int fd)
{
    return DefaultLineReader().NextLine(dest, maxLength, fd, 1);
}

char* ReadUnicodeLine(char* dest, int maxLength, int fd)
{
    return DefaultLineReader().NextLine(dest, maxLength, fd, 2);
}

std::size_t LastLineLength()
{
    return DefaultLineReader().LastLength();
}

bool LastLineWasCut()
{
    return DefaultLineReader().LastWasCut();
}

void InitLineWriter(int fd, TextFormat format)
{
    // With 0 the reader's format is taken at this moment, so InitLineReader must run first.
    DefaultLineWriter().Init(fd, format != 0 ? format : DefaultLineReader().Format());
}

bool qputs(const char* line, int fd)
{
    return DefaultLineWriter().PutLine(line, fd);
}

bool uqputs(const char* line, int fd)
{
    return DefaultLineWriter().PutUnicodeLine(line, fd);
}

bool FlushLineWriter()
{
    return DefaultLineWriter().Flush();
}

void FreeLineBuffers()
{
    // The writer's release discards the result of its flush; call FlushLineWriter before this to
    // learn of a failed write.
    DefaultLineWriter().Release();
    DefaultLineReader().Release();
}

void SetLineReaderBlockSize(std::size_t bytes)
{
    DefaultLineReader().blockSize = bytes > 0 ? bytes : LineReader::kDefaultBlockSize;
}

std::size_t LineReaderBlockSize()
{
    return DefaultLineReader().blockSize;
}
