// A writer that writes through native AIO (io_submit), as databases and virtual machines do: the kernel reports no
// modification for such writes, only the close. Driven by its standard input, one line a step:
//   aio_writer FILE      opens FILE for writing and says "open"
//   a line               writes one block at the start of the file through io_submit and says "written"
//   end of input         closes the file and ends

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool WriteThroughAio(int fd)
{
    aio_context_t context = 0;
    if (::syscall(SYS_io_setup, 1, &context) != 0)
        return false;
    static char block[4096];
    std::memset(block, 'a', sizeof block);
    iocb request {};
    request.aio_lio_opcode = IOCB_CMD_PWRITE;
    request.aio_fildes = static_cast<std::uint32_t>(fd);
    request.aio_buf = reinterpret_cast<std::uint64_t>(block);
    request.aio_nbytes = sizeof block;
    iocb *requests[1] = {&request};
    io_event done {};
    const bool written = ::syscall(SYS_io_submit, context, 1, requests) == 1 &&
        ::syscall(SYS_io_getevents, context, 1, 1, &done, nullptr) == 1 && done.res == sizeof block;
    ::syscall(SYS_io_destroy, context);
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const int fd = ::open(argv[1], O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    std::cout << "open" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (!WriteThroughAio(fd))
            return 1;
        std::cout << "written" << std::endl;
    }
    ::close(fd);
    return 0;
}
