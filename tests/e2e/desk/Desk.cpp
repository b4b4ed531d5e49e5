// The places of the desktop tests' windows and the waits for what the canvas shows.
#include "Desk.h"

#include <unistd.h>

const std::vector<std::string> deskplaces = {"-geometry", "+1400+0"};

std::vector<unsigned long> Desk::waitNewPicture(const std::vector<unsigned long>& old,
                                                int timeoutms)
{
    std::vector<unsigned long> last;
    for (int waited = 0; waited <= timeoutms; waited += 200) {
        std::vector<unsigned long> now = picture();
        if (now == last && now != old)
            return now;
        last = now;
        usleep(200000);
    }
    return {};
}

long Desk::waitPicture(const std::vector<unsigned long>& expected, int timeoutms)
{
    long differing = -1;
    for (int waited = 0; waited <= timeoutms; waited += 100) {
        std::vector<unsigned long> now = picture();
        differing = 0;
        if (now.size() != expected.size())
            differing = (long)expected.size();
        else
            for (size_t i = 0; i < now.size(); ++i)
                differing += now[i] != expected[i];
        if (differing == 0)
            return 0;
        usleep(100000);
    }
    return differing;
}
