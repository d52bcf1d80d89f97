#pragma once
// Root reads and lists past the permission bits, so a file or folder without read permission is readable
// for root. While a TPermissionBitsBind lives, the calling thread gives up that right (its effective
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH; both stay permitted and come back at its end): the bits then
// bind root as they bind any user, and a test of an unreadable file runs the same everywhere.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

class TPermissionBitsBind {
public:
    TPermissionBitsBind()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &FHeader, FSaved) != 0)
            return;
        __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
        std::memcpy(lowered, FSaved, sizeof lowered);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        FLowered = ::syscall(SYS_capset, &FHeader, lowered) == 0;
    }
    ~TPermissionBitsBind()
    {
        if (FLowered)
            ::syscall(SYS_capset, &FHeader, FSaved);
    }
    TPermissionBitsBind(const TPermissionBitsBind &) = delete;
    TPermissionBitsBind &operator=(const TPermissionBitsBind &) = delete;

private:
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[_LINUX_CAPABILITY_U32S_3]{};
    bool FLowered = false;
};
