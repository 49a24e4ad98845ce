ardour {
	["type"]    = "dsp",
	name        = "Corvane test level windows",
	category    = "Utility",
	license     = "MIT",
	author      = "Corvane Trion tests",
	description = [[Passes audio; once armed, keeps the mean square of the first channel per 48-sample window for 1500 windows from the first sample of the next cycle: [1] 1 to arm, 2 while recording, 3 when done; [2..1501] the windows]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local WINDOWS = 1500
local WINDOW = 48
local at = 0

function dsp_init (r)
	self:shmem ():allocate (1 + WINDOWS)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ():to_float (0):array ()
	local x = ins[1]:array ()
	if shm[1] == 1 then
		shm[1] = 2
		at = 0
		for w = 2, WINDOWS + 1 do shm[w] = 0 end
	end
	if shm[1] == 2 then
		for s = 1, n_samples do
			local w = 2 + math.floor (at / WINDOW)
			shm[w] = shm[w] + x[s] * x[s] / WINDOW
			at = at + 1
			if at >= WINDOWS * WINDOW then
				shm[1] = 3
				break
			end
		end
	end
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
