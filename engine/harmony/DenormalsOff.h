#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tuvo
{
/*  Flushes denormal numbers to zero, as inputs and results, while it lives (the voices'
    feedback-free arithmetic only meets them in fading tails, where they cost time and
    change nothing audible). Audio thread.
*/
class DenormalsOff final
{
public:
    DenormalsOff() noexcept
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040u); // flush to zero, denormals are zero
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr"
                     : "=r"(saved));
        asm volatile("msr fpcr, %0"
                     :
                     : "r"(saved | (1ull << 24)));
#endif
    }

    ~DenormalsOff()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr (saved);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0"
                     :
                     : "r"(saved));
#endif
    }

    DenormalsOff (const DenormalsOff&) = delete;
    DenormalsOff& operator= (const DenormalsOff&) = delete;

private:
#if defined(__aarch64__)
    unsigned long long saved = 0;
#else
    unsigned int saved = 0;
#endif
};
} // namespace tuvo
