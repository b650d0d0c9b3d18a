/*
 * Names the main thread for fault reports, then hands control to run_app.
 */
#include <pthread.h>

#include "lib/run_app.h"

int main() {
    pthread_setname_np(pthread_self(), "main");
    qa::run_app();
}
