ardour {
	["type"]    = "dsp",
	name        = "Corvane test click",
	category    = "Utility",
	license     = "MIT",
	author      = "Corvane Trion tests",
	description = [[Silence on every channel, replacing the input, and one sample of 0.5 when asked through shared memory: [1] 1 to click (cleared when done)]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init (r)
	self:shmem ():allocate (1)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ():to_float (0):array ()
	local click = shm[1] ~= 0
	shm[1] = 0
	for c = 1, #outs do
		local buf = outs[c]:array ()
		for s = 1, n_samples do buf[s] = 0 end
		if click then buf[1] = 0.5 end
	end
end
