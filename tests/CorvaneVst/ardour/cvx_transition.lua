ardour {
	["type"]    = "dsp",
	name        = "Corvane test transition",
	category    = "Utility",
	license     = "MIT",
	author      = "Corvane Trion tests",
	description = [[Passes audio; once armed, keeps 1500 ms of the first channel from the first sample of the next cycle: [1] 1 to arm, 2 while recording, 3 when done; [2..1501] the mean square of each 48-sample window; [1502] the samples of exact zero, [1503] the longest run of them, [1504] where the first of them came (-1: none); [1505] the largest step between neighbouring samples in the first 1000 windows, [1506] in the last 500]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local WINDOWS = 1500
local WINDOW = 48
local STEADY = 1000 * WINDOW
local at = 0
local run = 0
local last = 0

function dsp_init (r)
	self:shmem ():allocate (1 + WINDOWS + 5)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ():to_float (0):array ()
	local x = ins[1]:array ()
	if shm[1] == 1 then
		shm[1] = 2
		at = 0
		run = 0
		for w = 2, WINDOWS + 6 do shm[w] = 0 end
		shm[WINDOWS + 4] = -1
	end
	if shm[1] == 2 then
		for s = 1, n_samples do
			local v = x[s]
			local w = 2 + math.floor (at / WINDOW)
			shm[w] = shm[w] + v * v / WINDOW
			if v == 0 then
				shm[WINDOWS + 2] = shm[WINDOWS + 2] + 1
				run = run + 1
				if run > shm[WINDOWS + 3] then shm[WINDOWS + 3] = run end
				if shm[WINDOWS + 4] < 0 then shm[WINDOWS + 4] = at end
			else
				run = 0
			end
			local step = math.abs (v - last)
			local slot = at < STEADY and WINDOWS + 5 or WINDOWS + 6
			if step > shm[slot] then shm[slot] = step end
			last = v
			at = at + 1
			if at >= WINDOWS * WINDOW then
				shm[1] = 3
				break
			end
		end
	end
	last = x[n_samples]
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
