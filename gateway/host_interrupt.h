/*
 * The one question an entry asks its host beyond the MEX interface: has the
 * user asked the running call to stop (Ctrl-C)? The MEX interface has no
 * such call, so each host's adapter provides this function from what the
 * host offers: GNU Octave its pending interrupt, the test host a flag;
 * a host that offers no way to ask answers 0 (hosts/matlab).
 */
#ifndef VELSIFT_HOST_INTERRUPT_H
#define VELSIFT_HOST_INTERRUPT_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when a stop was requested, else 0; called on the entry's calling thread only. */
int hostInterruptRequested(void);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_HOST_INTERRUPT_H */
